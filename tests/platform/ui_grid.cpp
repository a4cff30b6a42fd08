// The grid over an alias (offscreen): windowed reading, the current row, writing a
// cell when it is left, refusing checks, hooks, colours and other sessions' changes.
#include "platform/ui/grid.h"

#include "support/uifixture.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

using namespace qv;

namespace {

// These tests drive a grid through real key, mouse and focus events and check it against the
// records of the alias it shows. The fixture fills the table, builds the grid and shows the form;
// each test then moves the current cell, which also moves the alias, and types into the cell's
// editor. Leaving the cell runs its check and writes the value, so most tests type, leave, process
// events and only then read the record. Record n has code E000n, name "Name n" and rate 10 + n,
// and sits at row n - 1 in code order.
struct GridFixture : test::UiFixture {
    Grid* grid = nullptr;
    QPushButton* other = nullptr;
    int nameCol = 0, rateCol = 0, codeCol = 0, sumCol = 0;

    void make(int rows) {
        addRows(rows);
        // The form is the parent and so owns the grid; the fixture's pointer can be moved to
        // another grid without a delete.
        grid = new Grid(session, *staff, &form);
        grid->setObjectName("grdStaff");
        codeCol = grid->addColumn({"emp_code", {}, "Code", 0, true});
        nameCol = grid->addColumn({"emp_name", {}, "Name"});
        rateCol = grid->addColumn({"emp_rate", {}, "Rate"});
        // This column has no field: its value is worked out from the row, so the first record's
        // rate of 11 gives 22.
        sumCol = grid->addColumn({{}, [](const GridRow& r) { return r.value("emp_rate").toDouble() * 2; }, "Double"});
        // The button gives the focus somewhere to go outside the grid.
        other = new QPushButton("OK", &form);
        layout->addWidget(grid);
        layout->addWidget(other);
        showForm();
        grid->setFocus();
    }
    // Goes through the grid member, so a test that makes its own grid must assign it there before
    // using this or the editor helper.
    QModelIndex cell(int row, int col) const { return grid->model()->index(row, col); }
    // Null when no cell is being edited or the editor is not a line edit. It is asked for afresh
    // after each move, since another cell may have another editor.
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(grid->cellEditor()); }
    // Enters a cell and types over its text, which the cell shows selected.
    void typeInto(int row, int col, const QString& text) {
        grid->setCurrentIndex(cell(row, col));
        QCoreApplication::processEvents();
        // A failed assertion here returns from this helper only; the calling test runs on.
        ASSERT_NE(editor(), nullptr);
        QTest::keyClicks(editor(), text);
    }
};

TEST_F(GridFixture, ColumnsFitTheirHeadingAndValuesAndTheGridAsksForThemAll) {
    // The fixture's usual grid is not built here, because the headings must be chosen to be longer
    // or shorter than their fields.
    addRows(2);
    grid = new Grid(session, *staff, &form);
    const int code = grid->addColumn({"emp_code", {}, "Customer Reference"});   // a heading wider than its field
    const int name = grid->addColumn({"emp_name", {}, "N"});                    // a field wider than its heading
    layout->addWidget(grid);
    showForm();
    // The header can have a font of its own, so the heading is measured with that and not with the
    // grid's.
    const QFontMetrics hf(grid->horizontalHeader()->font());
    EXPECT_GT(grid->columnWidth(code), hf.horizontalAdvance("Customer Reference"));
    EXPECT_GT(grid->columnWidth(name), grid->fontMetrics().averageCharWidth() * 20);
    // the grid's wish holds every column, so a screen opens with all of them in view
    EXPECT_GE(grid->sizeHint().width(), grid->columnWidth(code) + grid->columnWidth(name));
    // a removed column narrows it by its width
    const int wide = grid->sizeHint().width(), nameWidth = grid->columnWidth(name);
    // Both widths were taken before this call, because Qt reports a hidden column's width as zero.
    grid->setColumnHidden(name, true);
    EXPECT_EQ(grid->sizeHint().width(), wide - nameWidth);
}

TEST_F(GridFixture, ACellEnteredByTheKeyboardTakesTypingInPlaceOfItsValue) {
    make(2);
    typeInto(0, nameCol, "Brown");
    QTest::keyClick(editor(), Qt::Key_Tab);   // into the rate cell showing 11.00
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->currentIndex(), cell(0, rateCol));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "11.00");
    // The whole text must be selected: with a bare caret at the end, typing 7.5 would give
    // "11.007.5" instead of replacing the value.
    EXPECT_EQ(editor()->selectedText(), "11.00");
    QTest::keyClicks(editor(), "7.5");
    QTest::keyClick(editor(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(stored("E0001", "emp_rate").toDouble(), 7.5);
    // Shift+Tab back from the next cell: the same
    grid->setCurrentIndex(cell(1, nameCol));
    QCoreApplication::processEvents();
    QTest::keyClick(editor(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    QTest::keyClick(editor(), Qt::Key_Backtab);
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->currentIndex(), cell(1, nameCol));
    // Going back with Shift+Tab selects the text just as going forward does, so "Cole" replaces
    // "Name 2" whole.
    EXPECT_EQ(editor()->selectedText(), "Name 2");
    QTest::keyClicks(editor(), "Cole");
    QTest::keyClick(editor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(stored("E0002", "emp_name").toString(), "Cole");
}

TEST_F(GridFixture, ReadsPagesNotTheWholeTable) {
    make(5000);
    AliasModel& m = grid->gridModel();
    EXPECT_EQ(m.rowCount(), 5000);
    // Taking the count also starts it again, which drops the reads made while the grid was being
    // shown.
    m.takePagesRead();
    EXPECT_EQ(cell(0, nameCol).data().toString(), "Name 1");
    EXPECT_EQ(cell(4999, codeCol).data().toString(), "E5000");
    EXPECT_EQ(cell(2500, rateCol).data().toString(), "2511.00");
    // Rows 4999 and 2500 lie on two pages far apart, and row 0 is on the page already held, hence
    // two reads for three cells.
    EXPECT_EQ(m.takePagesRead(), 2);   // the first page was read to show the grid
    // a pass over every row reads each page once and keeps only a few
    QElapsedTimer t;
    t.start();
    m.refresh();
    // Reads caused by the refresh itself are dropped, so the next count covers the pass alone.
    m.takePagesRead();
    for (int r = 0; r < 5000; ++r) (void)cell(r, nameCol).data();
    // The rows are visited in order, so a page is finished with before the next is needed; a
    // second read of any page would raise the count above this quotient.
    EXPECT_EQ(m.takePagesRead(), 5000 / AliasModel::PageSize);
    for (int r = 0; r < 300; ++r) (void)cell(r, nameCol).data();
    // The 300 rows span three pages. A count of zero would mean that the model had kept all it
    // read.
    EXPECT_EQ(m.takePagesRead(), 3);   // the first pages had been dropped
    EXPECT_LT(t.elapsed(), 2000);

    // The alias stands where the grid's cursor is, and the cursor follows the alias.
    grid->setCurrentIndex(cell(4321, codeCol));
    // Rows count from 0 and codes from 1, so row 4321 is E4322.
    EXPECT_EQ(staff->value("emp_code").toString(), "E4322");
    staff->seek({"E0042"});
    grid->syncToAlias();
    // Seeking moves the alias alone; the sync carries its place to the grid, and E0042 is row 41.
    EXPECT_EQ(grid->currentIndex().row(), 41);
}

TEST_F(GridFixture, CellIsWrittenWhenLeftAndNotBefore) {
    make(3);
    typeInto(1, nameCol, "Brown");
    // The typed text lives only in the editor so far.
    EXPECT_EQ(stored("E0002", "emp_name").toString(), "Name 2");
    QTest::keyClick(editor(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(stored("E0002", "emp_name").toString(), "Brown");
    EXPECT_EQ(grid->currentIndex(), cell(1, rateCol));
    EXPECT_EQ(cell(1, nameCol).data().toString(), "Brown");

    // Enter confirms and moves on too; numbers are typed as numbers.
    QTest::keyClicks(editor(), "12.5");
    QTest::keyClick(editor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(stored("E0002", "emp_rate").toDouble(), 12.5);
    // The expression follows the stored rate: 12.5 * 2 shows as 25.
    EXPECT_EQ(cell(1, sumCol).data().toString(), "25");

    // read-only and expression columns take no editor
    EXPECT_FALSE(grid->model()->flags(cell(0, codeCol)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->model()->flags(cell(0, sumCol)) & Qt::ItemIsEditable);
}

TEST_F(GridFixture, CellCheckRefusesAndTheCellKeepsFocus) {
    int checks = 0;
    make(3);
    // a grid of its own over the same alias, its name column checked
    auto* g2 = new Grid(session, *staff, &form);
    layout->addWidget(g2);
    g2->addColumn({"emp_code", {}, "Code", 0, true});
    GridColumn name{"emp_name", {}, "Name"};
    name.format.upper = true;
    name.check = [&](const QVariant& v) {
        // Counting the calls shows later that one attempt to leave runs the check once, not once
        // for the key and again for the focus.
        ++checks;
        EXPECT_EQ(staff->value("emp_code").toString(), "E0001");   // the alias is on the cell's row
        return v.toString() != "BAD";
    };
    g2->addColumn(name);
    g2->show();
    // From here the cell and editor helpers work on the checked grid.
    grid = g2;
    g2->setFocus();
    typeInto(0, 1, "bad");
    // The upper-case format acts during typing, so the check compares with "BAD" although "bad"
    // was typed.
    EXPECT_EQ(editor()->text(), "BAD");

    // Each way looks up the editor or the cell when it is run, not when the table is built, so it
    // meets the state left by the refusal before it.
    const struct { const char* how; std::function<void()> leave; } ways[] = {
        {"Tab", [&] { QTest::keyClick(editor(), Qt::Key_Tab); }},
        {"Down", [&] { QTest::keyClick(editor(), Qt::Key_Down); }},
        {"click on another cell",
         [&] {
             const QRect r = g2->visualRect(cell(2, 1));
             QTest::mouseClick(g2->viewport(), Qt::LeftButton, {}, r.center());
         }},
        {"focus to a button", [&] { other->setFocus(Qt::MouseFocusReason); }},
    };
    int expected = 0;
    for (const auto& w : ways) {
        w.leave();
        QCoreApplication::processEvents();
        // The count goes up by exactly one for each way: 1, 2, 3, then 4.
        EXPECT_EQ(checks, ++expected) << w.how;
        EXPECT_EQ(g2->currentIndex(), cell(0, 1)) << w.how;
        ASSERT_NE(editor(), nullptr) << w.how;
        EXPECT_TRUE(editor()->isVisible()) << w.how;
        // Staying visible is not enough: the focus must come back too, above all after the button
        // has taken it.
        EXPECT_TRUE(editor()->hasFocus()) << w.how;
        EXPECT_EQ(editor()->text(), "BAD") << w.how;
        EXPECT_EQ(stored("E0001", "emp_name").toString(), "Name 1") << w.how;
    }
    // Code that needs the cell finished can ask directly, and gets false while the check refuses.
    EXPECT_FALSE(g2->leaveCell());

    // The refused text is still in the editor and must be selected for the new text to replace it.
    editor()->selectAll();
    QTest::keyClicks(editor(), "good");
    QTest::keyClick(editor(), Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(stored("E0001", "emp_name").toString(), "GOOD");
    // Down keeps the column and goes one row on, now that the check has passed.
    EXPECT_EQ(g2->currentIndex(), cell(1, 1));
}

TEST_F(GridFixture, LookupContextMenuRedirectAndColours) {
    make(3);
    auto* g = new Grid(session, *staff, &form);
    layout->addWidget(g);
    QString lookedUpOn;
    GridColumn dep{"dep_code", {}, "Department"};
    dep.lookup = [&] {
        // The look-up reads and writes through the alias, so the alias must already be on the
        // cell's row when it runs.
        lookedUpOn = staff->value("emp_code").toString();
        staff->replace("dep_code", "SALES");   // the look-up's choice
    };
    g->addColumn({"emp_code", {}, "Code", 0, true});
    g->addColumn(dep);
    g->addColumn({"emp_name", {}, "Name"});
    g->setRowColours([](const GridRow& r) {
        RowColours c;
        if (r.value("emp_rate").toDouble() > 12) c.background = Qt::yellow;
        return c;
    });
    // entering a read-only code cell goes on to the department
    g->setRedirect([&](const QModelIndex& i) { return i.column() == 0 ? i.siblingAtColumn(1) : QModelIndex(); });
    QModelIndex menuAt;
    QPoint menuPos;
    QString menuRow;
    g->setContextMenu([&](const QModelIndex& i, const QPoint& p) {
        menuAt = i;
        menuPos = p;
        menuRow = staff->value("emp_code").toString();
    });
    g->show();
    grid = g;
    g->setFocus();

    g->setCurrentIndex(cell(1, 0));
    QCoreApplication::processEvents();
    // The redirect answers column 0 with its neighbour in column 1; for other columns it returns
    // an invalid index, and the cursor stays where it was put.
    EXPECT_EQ(g->currentIndex(), cell(1, 1));

    ASSERT_NE(editor(), nullptr);
    QTest::keyClick(editor(), Qt::Key_F2);
    EXPECT_EQ(lookedUpOn, "E0002");
    // The look-up changed the alias, not the editor, so the open editor has to take up the new
    // value.
    EXPECT_EQ(editor()->text(), "SALES");
    EXPECT_EQ(stored("E0002", "dep_code").toString(), "SALES");

    // Cleared so that the double click cannot pass on what F2 left behind.
    lookedUpOn.clear();
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell(2, 1)).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(lookedUpOn, "E0003");

    const QPoint at = g->visualRect(cell(0, 2)).center();
    QContextMenuEvent ev(QContextMenuEvent::Mouse, at, g->viewport()->mapToGlobal(at));
    QApplication::sendEvent(g->viewport(), &ev);
    EXPECT_EQ(menuAt, cell(0, 2));
    EXPECT_EQ(menuPos, g->viewport()->mapToGlobal(at));
    // The alias is moved to the clicked row before the menu hook runs, so the hook can read the
    // record.
    EXPECT_EQ(menuRow, "E0001");

    // The rates are 11, 12 and 13, and only 13 is above 12, so the third row alone is coloured.
    EXPECT_FALSE(cell(0, 2).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(cell(2, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
}

TEST_F(GridFixture, OtherSessionsChangesReachTheGrid) {
    make(3);
    Database otherSession;
    // A second session on the same data folder, with a program folder of its own.
    otherSession.openProgram(dir.sub("prog2"), true);
    otherSession.attachData(dir.sub("data"));
    otherSession.registerIndex(test::staffIndex());
    // Polled once before the other session writes, so that the true result further down comes from
    // its changes.
    session.db().pollChanges();
    grid->setCurrentIndex(cell(1, nameCol));
    {
        Alias a(otherSession, "employee");
        a.setOrder("emp_code");
        a.append({{"emp_code", "E0000"}, {"emp_name", "First"}});
        a.goBottom();
        a.replace("emp_name", "Changed");
    }
    EXPECT_TRUE(session.db().pollChanges());
    QCoreApplication::processEvents();
    // E0000 sorts before the rest: E0002 moves from row 1 to row 2, and E0003, the one changed at
    // the bottom, from row 2 to row 3.
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(cell(0, nameCol).data().toString(), "First");
    EXPECT_EQ(cell(3, nameCol).data().toString(), "Changed");
    // the cursor stays on the record it was on
    EXPECT_EQ(grid->currentIndex(), cell(2, nameCol));
    EXPECT_EQ(staff->value("emp_code").toString(), "E0002");

    // A change while a cell is being typed leaves the typing alone.
    typeInto(2, nameCol, "Typing");
    {
        Alias a(otherSession, "employee");
        a.setOrder("emp_code");
        a.goTop();
        a.replace("emp_name", "Again");
    }
    session.db().pollChanges();
    QCoreApplication::processEvents();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "Typing");
    // The refresh reaches the other rows while the editor on row 2 stays open.
    EXPECT_EQ(cell(0, nameCol).data().toString(), "Again");
}

TEST_F(GridFixture, OtherSessionsChangesNeverMoveOrStoreAHeldRow) {
    make(4);
    grid->setCurrentIndex(cell(2, nameCol));
    QCoreApplication::processEvents();
    // From here replaced values are held in the alias until the table update writes them.
    staff->setBuffering(true);
    staff->replace("emp_code", "");   // a held change to the key: the row keeps its place
    staff->replace("emp_name", "Held");
    EXPECT_EQ(staff->position(), 2);
    Database otherSession;
    otherSession.openProgram(dir.sub("prog2"), true);
    otherSession.attachData(dir.sub("data"));
    otherSession.registerIndex(test::staffIndex());
    session.db().pollChanges();
    {
        Alias a(otherSession, "employee");
        a.setOrder("emp_code");
        a.append({{"emp_code", "E0000"}, {"emp_name", "Before"}});
        a.seek({"E0001"});
        // One record comes in before the held row and one goes out, so the count stays 4 and E0003
        // is still at row 2.
        a.remove();
    }
    ASSERT_TRUE(session.db().pollChanges());
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(staff->value("emp_name").toString(), "Held");
    EXPECT_EQ(stored("E0003", "emp_name").toString(), "Name 3");   // nothing stored
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(cell(2, nameCol).data().toString(), "Held");
    // a click elsewhere does not move it either; the Save does
    grid->setCurrentIndex(cell(0, nameCol));
    EXPECT_EQ(staff->value("emp_name").toString(), "Held");
    // The key is put back before the update, so the held name is stored under E0003.
    staff->replace("emp_code", "E0003");
    staff->tableUpdate();
    staff->setBuffering(false);
    EXPECT_EQ(stored("E0003", "emp_name").toString(), "Held");
}

TEST_F(GridFixture, FilteredAliasViewsAndPositions) {
    addRows(10);
    // Rates above 15 begin with the sixth record, so the view holds E0006 to E0010 at positions 0
    // to 4.
    staff->setFilter(Predicate{"emp_rate > ?", {15.0}});
    staff->goTop();
    EXPECT_EQ(staff->position(), 0);
    const auto rows = staff->peekRows(2, 3);
    ASSERT_EQ(rows.size(), 3);
    // Peeking starts at position 2 of the filtered view, not of the table: E0006, E0007, then
    // E0008.
    EXPECT_EQ(rows[0].values.at(0).toString(), "E0008");
    staff->seek({"E0009"});
    EXPECT_EQ(staff->position(), 3);
    staff->goBottom();
    staff->skip();
    // One step past the last row there is no current record, and the position says so with -1.
    EXPECT_EQ(staff->position(), -1);
    // A start beyond the five rows gives an empty list.
    EXPECT_EQ(staff->peekRows(10, 5).size(), 0);
}

} // namespace
